// brenvale-image: writes an ISO 9660 disc image of a medium folder, with Rock
// Ridge (the exec bits of both launchers and every program, for Linux) and
// Joliet (the names as Windows shows them), the folder's contents at its root.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace brenvale {

// Exit status: 0 written (the check's findings, if any, printed as warnings);
// 1 refused or failed, and no image file left behind; 2 wrong usage or the
// folder cannot be read. `errIsTerminal`: progress then shows however small
// the image.
int RunImageCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal = false);

}  // namespace brenvale
