// Fitting text into a width: where a line breaks, and text cut short with an
// ellipsis. The measure (and for drawing the face and the drawing itself)
// comes from the caller, so the rules hold for any measure; Graphics
// measures with the font of its context.
#pragma once

#include <stdint.h>

#include "Universal/QZString.h"

class TextMeasure {
public:
    virtual ~TextMeasure() {}
    // The width of the text in pixels.
    virtual long Width(const string& text) = 0;
};

// How many bytes of the text fit in `width` pixels (a prefix fits when it is
// strictly narrower), never cutting a character of the text's encoding. With
// `skipSpaces` the break moves back to the last space or tab and then past
// the spaces and tabs that follow it.
long FindSoftLineBreak(TextMeasure& measure, const string& text, long width, bool skipSpaces);

class ConstrainedTextTarget : public TextMeasure {
public:
    virtual uint8_t Face() = 0;
    virtual void SetFace(uint8_t face) = 0;
    // Draws the text with its first baseline at y.
    virtual void Draw(const string& text, int x, int y) = 0;
};

enum : uint8_t { kFaceCondense = 8 };

// Draws the text in `width` pixels: condensed when only that makes it fit,
// else cut and followed by the ellipsis; nothing when the ellipsis alone
// takes the width. The face is the same afterwards.
void DrawConstrainedText(ConstrainedTextTarget& target, const string& text, int x, int y, int width,
                         const string& ellipsis);
