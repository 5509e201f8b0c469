/* A test image that uses the colour functions, the Random class and the
 * Bitwise module the way compiled code does: colours made with RGB, HSV and
 * CMY and taken apart by the readers; a Random found by name, seeded through
 * its Seed setter (read back through the generic Double getter at 248) and
 * drawn from; the Bitwise module's entry names. Every check reports through
 * the host's HostCheck. */
#include "qzimage.h"
#include "qzobjects.h"

RuntimeClass* RuntimeLookupClass(void*);
int RuntimeRGB(int, int, int);
int RuntimeHSV(double, double, double);
int RuntimeCMY(double, double, double);
int readColorRed(int);
int readColorGreen(int);
int readColorBlue(int);
double readColorCyan(int);
double readColorMagenta(int);
double readColorYellow(int);
double readColorHue(int);
double readColorSaturation(int);
double readColorValue(int);
void RandomSeedSetter(RuntimeObject*, int, double);
double RandomNumber(RuntimeObject*);
int RandomNumberLessThan(RuntimeObject*, int);
int RandomNumberInRangeMinMax(RuntimeObject*, int, int);
void RandomizeSeed(RuntimeObject*);
double doubleGetter(RuntimeObject*, int);
int RuntimeBitwiseAnd(int, int);
int RuntimeBitwiseOr(int, int);
int RuntimeBitwiseXor(int, int);
int RuntimeOnesCompliment(int);
int RuntimeBitwiseShiftLeft(int, int, int);
int RuntimeBitwiseShiftRight(int, int, int);

void HostCheck(int holds, const char* what);
void HostNote(const char* text);
void HostDone(void);

QZ_STRING(kRandom, "Random");

/* Both comparisons are false when the difference is NaN, so NaN does not count as near. */
static int Near(double a, double b) {
  double d = a - b;
  return d < 1e-9 && d > -1e-9;
}

/* The next three Numbers after setting the seed. */
static int Sequence(RuntimeObject* r, double seed, double a, double b, double c) {
  /* Setting the seed restarts the sequence. The && operators work from left to right, so the three
     draws are matched with a, b and c in that order, and a mismatch ends the drawing early. */
  RandomSeedSetter(r, 248, seed);
  return doubleGetter(r, 248) == seed && Near(RandomNumber(r), a) && Near(RandomNumber(r), b) &&
         Near(RandomNumber(r), c);
}

void ImageMain(void) {
  RuntimeObject* r;
  RuntimeObject* other;
  int color, i, ok;
  double seed, next;

  HostNote("colours");
  color = RuntimeRGB(300, -4, 128);
  HostCheck(readColorRed(color) == 255 && readColorGreen(color) == 0 && readColorBlue(color) == 128,
            "RGB clamps its channels");
  HostCheck(RuntimeCMY(0, 0, 0) == 0xFFFFFF, "CMY(0, 0, 0) is white");
  /* Hue is a fraction of the colour circle, so 1.0 comes round to red, the colour of hue 0. */
  HostCheck(RuntimeHSV(0.5, 1, 1) == 0x00FFFF && RuntimeHSV(1.0, 1, 1) == 0xFF0000, "cyan, and red at hue 1");
  /* 0.5 * 255 is 127.5, and the fraction is dropped: 127 is 0x7F. */
  HostCheck(RuntimeHSV(0.3, 0, 0.5) == 0x7F7F7F, "grey without saturation");
  HostCheck(Near(readColorHue(0x00FF00), 1.0 / 3) && Near(readColorHue(0x0000FF), 2.0 / 3) &&
                readColorHue(0xFF0000) == 0,
            "hues of green, blue and red");
  HostCheck(readColorSaturation(0x404040) == 0 && Near(readColorValue(0x404040), 64 / 255.0), "a grey");
  HostCheck(readColorCyan(0x00FFFF) == 1 && readColorMagenta(0x00FFFF) == 0 && readColorYellow(0x00FFFF) == 0,
            "CMY readers");

  HostNote("random");
  r = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kRandom)));
  HostCheck(r != 0, "a Random by name");
  HostCheck(Sequence(r, 0, 0.80711944, 0.65977969, 0.44759495), "the sequence of seed 0");
  HostCheck(Sequence(r, 1, 0.85266026, 0.64047552, 0.82970399), "the sequence of seed 1");
  other = RuntimeNewObject(RuntimeLookupClass(QZ_STR(kRandom)));
  RandomSeedSetter(r, 248, 99);
  RandomSeedSetter(other, 248, 99);
  ok = 1;
  for (i = 0; i < 50; ++i) {
    /* 5 and 9 both belong to the range, while the 3 below is excluded. The two objects stay in
       step only if they make the same draws in the same order; the call on other comes first in
       its || chain, so no round skips it. */
    int n = RandomNumberInRangeMinMax(r, 5, 9);
    if (n != RandomNumberInRangeMinMax(other, 5, 9) || n < 5 || n > 9) ok = 0;
    n = RandomNumberLessThan(r, 3);
    if (n != RandomNumberLessThan(other, 3) || n < 0 || n > 2) ok = 0;
  }
  HostCheck(ok, "two objects with one seed agree");
  /* r and other stand at the same point of one sequence, so r's next number is what other would
     draw. After RandomizeSeed the Seed of other reads differently, yet its draw still equals next. */
  seed = doubleGetter(other, 248);
  next = RandomNumber(r);
  RandomizeSeed(other);
  HostCheck(doubleGetter(other, 248) != seed && Near(RandomNumber(other), next),
            "RandomizeSeed changes the Seed, not the sequence");
  RuntimeUnlockObject(other);
  RuntimeUnlockObject(r);

  HostNote("bitwise");
  HostCheck(RuntimeBitwiseAnd(12, 10) == 8 && RuntimeBitwiseOr(12, 10) == 14 && RuntimeBitwiseXor(12, 10) == 6 &&
                RuntimeOnesCompliment(0) == -1,
            "and, or, xor, not");
  /* The last argument is the width of the field. 0xFF shifted left by 4 is 0xFF0, cut to 8 bits
     0xF0. In 0x1234 only the low byte moves, from 0x34 to 0x03, and 0x12 stays in place: 0x1203. */
  HostCheck(RuntimeBitwiseShiftLeft(0xFF, 4, 8) == 0xF0 && RuntimeBitwiseShiftRight(0x1234, 4, 8) == 0x1203,
            "shifts inside a field");
  /* A shift by 32 gives 0 here, whereas C leaves it undefined for a 32-bit int. The right shift
     brings in a zero, so -1 becomes 0x7FFFFFFF, and width 0 returns the value as it was. */
  HostCheck(RuntimeBitwiseShiftLeft(1, 32, 32) == 0 && RuntimeBitwiseShiftRight(-1, 1, 32) == 0x7FFFFFFF &&
                RuntimeBitwiseShiftLeft(5, 3, 0) == 5,
            "shifts of the whole word");
  HostDone();
}
