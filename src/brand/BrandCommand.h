// brenvale-brand: makes a copy of a launcher (Linux ELF or Windows exe) that
// carries an author's picture, icon and web-site address.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brenvale {

// Exit status: 0 written; 1 refused (bad input or a write that failed: no
// output file is left behind); 2 wrong usage.
int RunBrandCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace brenvale
