// Short bit strings of the folder items' save-info records.
#pragma once

#include <stdint.h>

// Two bytes, low byte first.
uint16_t ReadShortAsBits(const unsigned char* bytes);
// Four bytes, most significant first.
uint32_t ReadLongAsBits(const unsigned char* bytes);
