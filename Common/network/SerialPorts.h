// What the main loop asks of the serial ports.
#pragma once

// Gives every open serial port its polling step, newest first.
void RunFireSerial();
