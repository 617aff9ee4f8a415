// The console: an 80x25 text window with a cursor and a text attribute,
// line input, single keys and delays. While graphics runs, each character
// is drawn into its 8x16 cell of the graphics screen; before and after, the
// console is the terminal the program was started from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/frame.hpp"

namespace kalvendo::pc {

// Resets the console: full window, cursor at (1, 1), light grey on black,
// empty key buffer, no previous line. Run once at start-up.
void CrtInit();

void SetDirectVideo(bool direct);

WindowCorner WindMin();
WindowCorner WindMax();
// 1-based and relative to the window; a position outside it is ignored.
void GotoXY(int x, int y);
int WhereX();
int WhereY();

uint8_t TextAttr();
void SetTextAttr(uint8_t attr);
// Foreground c mod 16; keeps the background, blink bit set only for c >= 16.
void TextColor(int c);

// Writes code page 866 text: BS, CR, LF and bell are controls; everything
// else is a character that replaces its cell.
void Write(std::string_view cp866);
void WriteLn(std::string_view cp866 = {});

// Reads one line with the line editor (or from the terminal in text mode).
// On failure returns "" and leaves an error for IoResult.
std::string ReadLine();
// The next key without echo; extended keys come as 0, then the scan code.
uint8_t ReadKey();
bool KeyPressed();
void Delay(int delay_ms);

// Writes straight to the terminal, whatever the mode: the last words of a
// run, after the display has closed.
void WriteTerminal(std::string_view cp866);

// The last console I/O error (0: none), cleared by reading it.
int IoResult();

// The whole grid, as frames carry it to the host.
const ConsoleGrid& ConsoleCells();
// The character grid, for tests: 1-based column and row of the window.
uint8_t CellChar(int x, int y);
uint8_t CellAttr(int x, int y);
// Row y as code page 866 text, trailing blanks dropped.
std::string RowText(int y);

}  // namespace kalvendo::pc
