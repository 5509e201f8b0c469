// What a sound file must hold before it is taken for one: the header its
// player reads before any sample.
#pragma once

// Whether the file at `path` starts as a sound that can be played: a RIFF
// file of type WAVE, or a FORM file of type AIFF or AIFC, holding, among the
// chunks after that header, its whole format chunk ("fmt " of 16 bytes or
// more, or "COMM" of 18 or more). False when the file cannot be read.
bool HoldsSoundHeader(const char* path);
