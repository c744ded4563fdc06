// The band driver that every form of the exact turns and mirrors runs through (see turn.h).
#include "picture/kernels/turn.h"

#include <string.h>

void turnRowsWith(const TurnJob &job, Band rows, GatherWords gather, ReverseWords reverse)
{
    const PixelView &s = job.source, &t = job.target;
    if (rows.end <= rows.first)
        return;
    int32_t count = rows.end - rows.first;
    switch (job.turn) {
    case TURN_90:  // target row Y is source column w - 1 - Y, read downwards from the top row
        gather(s.top + (intptr_t)(s.width - 1 - rows.first) * 4, -(intptr_t)s.stride, -4,
               (unsigned char *)pixelRow(t, rows.first), t.stride, t.width, count);
        break;
    case TURN_270:  // target row Y is source column Y, read upwards from the bottom row
        gather((const unsigned char *)pixelRow(s, s.height - 1) + (intptr_t)rows.first * 4, s.stride, 4,
               (unsigned char *)pixelRow(t, rows.first), t.stride, t.width, count);
        break;
    case TURN_180:
        for (int32_t y = rows.first; y < rows.end; ++y)
            reverse(pixelRow(s, s.height - 1 - y), pixelRow(t, y), s.width);
        break;
    case MIRROR_H:
        for (int32_t y = rows.first; y < rows.end; ++y)
            reverse(pixelRow(s, y), pixelRow(t, y), s.width);
        break;
    case MIRROR_V:
        for (int32_t y = rows.first; y < rows.end; ++y)
            memcpy(pixelRow(t, y), pixelRow(s, s.height - 1 - y), (size_t)s.width * 4);
        break;
    }
}
