#include "shell/interactive_main.h"

int main() { return zv::run_interactive(); }
