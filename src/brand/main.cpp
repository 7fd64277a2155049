// brenvale-brand: the authoring command that brands a copy of the launcher.
#include <iostream>

#include "brand/BrandCommand.h"

int main(int argc, char** argv) {
  return brenvale::RunBrandCommand(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                   std::cerr);
}
