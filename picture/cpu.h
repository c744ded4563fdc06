// What the processor offers beyond SSE2, asked once; the pixel loops that have wider twins
// choose by it at run time, so that the libraries run on any SSE2 processor.
#ifndef QRV_PICTURE_CPU_H
#define QRV_PICTURE_CPU_H

// AVX2, with the system keeping the wide registers.
static inline bool cpuHasAvx2()
{
    static const int answer = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") ? 1 : 0);
    return answer != 0;
}

#endif
