// The language's Random class: a seeded pseudo-random generator of its own
// (independent of the global Rnd), the additive generator with modulus 10^8
// over a table of 55 words. Two objects given the same Seed produce the
// same sequence.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "Common/kernel/RuntimeObject.h"

class ObjectDefinition;

struct RandomObject {
    RuntimeObject header;
    uint32_t table[55];
    int16_t index;  // the word last produced (0 to 54); 55 right after seeding
    double seed;    // Seed, read through the generic Double getter at 248
};
static_assert(sizeof(RandomObject) == 256, "a Random instance is 256 bytes");
static_assert(offsetof(RandomObject, table) == 24 && offsetof(RandomObject, index) == 244 &&
                  offsetof(RandomObject, seed) == 248,
              "Random fields: images read Seed at offset 248");

ObjectDefinition* RandomClass();

extern "C" {
void RandomConstructor(RuntimeObject* self);
void RandomSeedSetter(RuntimeObject* self, int32_t parameter, double seed);
void RandomizeSeed(RuntimeObject* self);
double RandomNumber(RuntimeObject* self);
int32_t RandomNumberLessThan(RuntimeObject* self, int32_t range);
int32_t RandomNumberInRangeMinMax(RuntimeObject* self, int32_t minRange, int32_t maxRange);
}
