// Placeholder entry until the program start lands.
int main() { return 0; }
