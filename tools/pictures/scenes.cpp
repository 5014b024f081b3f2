#include "pictures.h"
Canvas MakeTitle() { return Canvas(800, 600, Pal()["ink"]); }
Canvas MakeGameOver() { return Canvas(800, 600, Pal()["ink"]); }
Canvas MakeEnding(int) { return Canvas(800, 600, Pal()["ink"]); }
