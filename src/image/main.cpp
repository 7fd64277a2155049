// brenvale-image: the authoring command that writes a disc image of a medium.
#include <unistd.h>

#include <iostream>

#include "image/ImageCommand.h"

int main(int argc, char** argv) {
  return brenvale::RunImageCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr, isatty(STDERR_FILENO) == 1);
}
