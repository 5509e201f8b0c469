/*
 * Builds integers from single bytes with shifts, so neither the alignment of the source nor the
 * host's byte order matters.
 */
#include "Universal/BitStrings.h"

uint16_t ReadShortAsBits(const unsigned char* bytes)
{
    return (uint16_t)(bytes[0] | (bytes[1] << 8));
}

uint32_t ReadLongAsBits(const unsigned char* bytes)
{
    return ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) |
           (uint32_t)bytes[3];
}
