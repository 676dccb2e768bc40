// What the x86-64 processor can do, for the byte scans that choose their widest form at run
// time.
#pragma once

namespace korvelt {

/// AVX2, with the system saving its registers.
bool ProcessorHasAvx2();
/// AVX-512 BW, with the system saving its registers.
bool ProcessorHasAvx512Bw();

}  // namespace korvelt
