/*
 * Fills a 55-word table from a seed, then makes each number by adding two words of that table and
 * storing the sum back over an old one. The constructor and the Seed setter both set the index to
 * 55 and rebuild the table, so what follows depends on the seed alone. The two ranged methods
 * scale one draw of RandomNumber, so each call advances the same sequence by one. RandomClass
 * describes all this to the runtime.
 */
#include "Common/builtins/Random.h"

#include "Common/builtins/BuiltinClasses.h"
#include "Common/kernel/BuiltinTypes.h"
#include "Common/kernel/ClassTemplates.h"
#include "Common/kernel/FieldAccessors.h"

extern "C" double RuntimeMicroseconds();

namespace {

const uint32_t kModulus = 100000000;  // 10^8
const uint32_t kMultiplier = 31415821;
const int kTableSize = 55;

RandomObject* Rand(RuntimeObject* object)
{
    return reinterpret_cast<RandomObject*>(object);
}

// (p × q) mod 10^8 from the four-digit halves, in unsigned 32-bit words
// (a seed word of ten digits wraps the cross products, as it always has).
uint32_t RandomMultiplyMod(uint32_t p, uint32_t q)
{
    // With p = 20003 and q = 31415821 the halves are 3, 2 and 5821, 3141: the cross sum 21065
    // keeps 1065, and 10650000 + 17463 gives 10667463. p1 * q1 is left out because it only adds
    // multiples of 10^8.
    const uint32_t p0 = p % 10000, p1 = p / 10000;
    const uint32_t q0 = q % 10000, q1 = q / 10000;
    return (((p0 * q1 + p1 * q0) % 10000) * 10000 + p0 * q0) % kModulus;
}

// The Double truncated toward zero to a 64-bit integer; what the
// processor's conversion gives (the lowest 64-bit value) for a Double
// outside that range or a NaN.
int64_t TruncateTo64(double value)
{
    // The upper test is strict because 2^63 itself does not fit. A NaN fails both comparisons and
    // falls through.
    if (value >= -9223372036854775808.0 && value < 9223372036854775808.0) return (int64_t)value;
    return INT64_MIN;
}

void RandomInitTable(RandomObject* r)
{
    // Only the low 32 bits of the whole part count, so seeds 1.2 and 1.9 build the same table.
    // Seed 0 gives the words 0, 1, 31415822 and so on.
    r->table[0] = (uint32_t)TruncateTo64(r->seed);
    for (int i = 1; i < kTableSize; ++i) r->table[i] = (RandomMultiplyMod(r->table[i - 1], kMultiplier) + 1) % kModulus;
}

}  // namespace

extern "C" void RandomConstructor(RuntimeObject* self)
{
    Rand(self)->index = kTableSize;
    // Must come before the table is built, which reads the seed.
    RandomizeSeed(self);
    RandomInitTable(Rand(self));
}

extern "C" void RandomSeedSetter(RuntimeObject* self, int32_t, double seed)
{
    RandomObject* r = Rand(self);
    r->seed = seed;
    r->index = kTableSize;
    RandomInitTable(r);
}

// Only the Seed changes: the sequence goes on until the Seed is set.
extern "C" void RandomizeSeed(RuntimeObject* self)
{
    Rand(self)->seed = (double)(TruncateTo64(RuntimeMicroseconds()) % 4294967295LL);
}

extern "C" double RandomNumber(RuntimeObject* self)
{
    RandomObject* r = Rand(self);
    // After seeding, 55 leads to slot 1, so slot 0 is first replaced by the 55th draw.
    const int index = (r->index + 1) % kTableSize;
    r->index = (int16_t)index;
    // Adds the word just before this slot to the one 23 slots ahead, wrapping round. The modulus
    // keeps the stored word below 10^8 and thus the answer below 1.
    r->table[index] = (r->table[(index + 54) % kTableSize] + r->table[(index + 23) % kTableSize]) % kModulus;
    return r->table[index] / (double)kModulus;
}

extern "C" int32_t RandomNumberLessThan(RuntimeObject* self, int32_t range)
{
    return FPToInt(RandomNumber(self) * range);
}

extern "C" int32_t RandomNumberInRangeMinMax(RuntimeObject* self, int32_t minRange, int32_t maxRange)
{
    // The span is computed in Double, so the full int32_t range cannot overflow it. For 5 to 10 a
    // draw of 0.5 gives 0.5 * 6 + 5 = 8.
    return FPToInt(RandomNumber(self) * ((double)maxRange - minRange + 1) + minRange);
}

ObjectDefinition* RandomClass()
{
    static ObjectDefinition definition;
    // The class name is set last and marks the definition as built; later calls return the same
    // one.
    if (!definition.className.IsEmpty()) return &definition;
    static ObjectInstanceTemplate properties[] = {
        {4, "Seed", &doubleType, (void*)doubleGetter, "doubleGetter", (void*)RandomSeedSetter, "RandomSeedSetter",
         offsetof(RandomObject, seed), 0},
    };
    static ObjectParameterTemplate range[1] = {};
    range[0].name = "range";
    range[0].parameterType = &integerType;
    static ObjectParameterTemplate minMax[2] = {};
    minMax[0].name = "minRange";
    minMax[0].parameterType = &integerType;
    minMax[1].name = "maxRange";
    minMax[1].parameterType = &integerType;
    static PropertyMethod methods[4];
    SetUpMethod(methods[0], "Number", nullptr, 0, &doubleType, (void*)RandomNumber, "RandomNumber");
    SetUpMethod(methods[1], "LessThan", range, 1, &integerType, (void*)RandomNumberLessThan, "RandomNumberLessThan");
    SetUpMethod(methods[2], "InRange", minMax, 2, &integerType, (void*)RandomNumberInRangeMinMax,
                "RandomNumberInRangeMinMax");
    SetUpMethod(methods[3], "RandomizeSeed", nullptr, 0, nullptr, (void*)RandomizeSeed, "RandomizeSeed");
    for (PropertyMethod& method : methods) method.implementations[1].attributes[0] = 4;  // carried, never read

    definition.nonGUI = 1;
    definition.staticRecords = 1;
    definition.creatable = 1;
    definition.objectSize = sizeof(RandomObject);
    definition.constructor = RandomConstructor;
    definition.SetPropertyListHead(FillInstances(properties, 1));
    definition.methods = FillMethods(methods, 4);
    definition.className = string("Random");
    return &definition;
}
