/* The game's title question drawn through ncurses, the usual way for a terminal program:
 * the yardstick that audio_figures sets the game's start and memory beside. Bright white on
 * cyan, where the game puts it; Y, N or Esc ends it. */
#include <curses.h>
#include <locale.h>

int main(void) {
  setlocale(LC_ALL, "");
  initscr();
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  start_color();
  init_pair(1, COLOR_WHITE, COLOR_CYAN);
  bkgd(COLOR_PAIR(1));
  attron(A_BOLD);
  mvaddstr(4, 7, "Would You Like To Play The Paper-Scissors-Rock Game...?");
  refresh();
  for (;;) {
    const int key = getch();
    if (key == 'y' || key == 'Y' || key == 'n' || key == 'N' || key == 27 || key == ERR) break;
  }
  endwin();
  return 0;
}
