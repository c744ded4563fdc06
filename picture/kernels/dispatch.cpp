// The kernel tables of every level, and the level asked once (see dispatch.h).
#include "picture/kernels/dispatch.h"

#include "platform/win32.h"

#include <string.h>

namespace {

// Each level is the level below it with the forms it adds, in the manner of pixman's chain
// of implementations: what a level brings stands in one place.

constexpr Kernels PLAIN = {
    turnRowsPlain, shearRowsPlain, shearColumnsPlain, averageBlocksPlain, interpolateRowsPlain, mapChannelsPlain,
    invertRowsPlain, combineRowsPlain, blendRowsPlain, maskBlendRowsPlain, tintRowsPlain, sepiaRowsPlain,
    kernelFilterRowsPlain, convolveRowsPlain, lutRowsPlain, exportRowsPlain, importRowsPlain,
};

// SSE2, the baseline of every build, has a form of every kernel.
constexpr Kernels withSse2(Kernels k)
{
    k.turnRows = turnRowsSse2;
    k.shearRows = shearRowsSse2;
    k.shearColumns = shearColumnsSse2;
    k.averageBlocks = averageBlocksSse2;
    k.interpolateRows = interpolateRowsSse2;
    k.mapChannels = mapChannelsSse2;
    k.invertRows = invertRowsSse2;
    k.combineRows = combineRowsSse2;
    k.blendRows = blendRowsSse2;
    k.maskBlendRows = maskBlendRowsSse2;
    k.tintRows = tintRowsSse2;
    k.sepiaRows = sepiaRowsSse2;
    k.kernelFilterRows = kernelFilterRowsSse2;
    k.convolveRows = convolveRowsSse2;
    k.lutRows = lutRowsSse2;
    k.exportRows = exportRowsSse2;
    k.importRows = importRowsSse2;
    return k;
}

// SSSE3 adds the RGB byte shuffles.
constexpr Kernels withSsse3(Kernels k)
{
    k.exportRows = exportRowsSsse3;
    k.importRows = importRowsSsse3;
    return k;
}

// AVX2 adds the wide blend, tint, convolution and lookup-table forms.
constexpr Kernels withAvx2(Kernels k)
{
    k.blendRows = blendRowsAvx2;
    k.tintRows = tintRowsAvx2;
    k.convolveRows = convolveRowsAvx2;
    k.lutRows = lutRowsAvx2;
    return k;
}

constexpr Kernels SSE2 = withSse2(PLAIN);
constexpr Kernels SSSE3 = withSsse3(SSE2);
constexpr Kernels AVX2 = withAvx2(SSSE3);

const Kernels *const TABLES[CPU_LEVEL_COUNT] = {&PLAIN, &SSE2, &SSSE3, &AVX2};
const char *const NAMES[CPU_LEVEL_COUNT] = {"plain", "sse2", "ssse3", "avx2"};

CpuLevel processorLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return CPU_LEVEL_AVX2;
    if (__builtin_cpu_supports("ssse3"))
        return CPU_LEVEL_SSSE3;
    return CPU_LEVEL_SSE2;
}

CpuLevel cappedLevel()
{
    CpuLevel level = processorLevel();
    char cap[8];
    DWORD length = GetEnvironmentVariableA("QRV_CPU", cap, sizeof cap);
    for (int l = 0; length > 0 && length < sizeof cap && l < CPU_LEVEL_COUNT; ++l)
        if (strcmp(cap, NAMES[l]) == 0 && l < level)
            level = (CpuLevel)l;
    return level;
}

}

CpuLevel cpuLevel(void)
{
    static const CpuLevel level = cappedLevel();
    return level;
}

bool cpuRuns(CpuLevel level)
{
    static const CpuLevel processor = processorLevel();
    return level <= processor;
}

const char *cpuLevelName(CpuLevel level) { return level >= 0 && level < CPU_LEVEL_COUNT ? NAMES[level] : "unknown"; }

const Kernels &kernels(void) { return *TABLES[cpuLevel()]; }

const Kernels &kernelsAt(CpuLevel level) { return *TABLES[level >= 0 && level < CPU_LEVEL_COUNT ? level : CPU_LEVEL_PLAIN]; }
