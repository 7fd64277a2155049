// The disc's volume label, the name file managers show for it: the author's
// --label, else the label= that Windows Explorer shows from autorun.inf,
// else the folder's name; each choice and every change the two trees make to
// it said on standard error.
#pragma once

#include <ostream>
#include <string>

#include "image/ImageRules.h"

namespace brenvale {

// A label as the disc takes it: display UTF-8, blanks around it trimmed.
std::string LabelText(const std::string& raw);

// The label= of autorun.inf's [autorun] in `folder` (ending in '/'), as
// LabelText makes it; "" when there is none, or the file cannot be read or is
// too large to be autorun.inf.
std::string AutorunLabel(const std::string& folder);

// The labels of the image of `folder` (ending in '/'; `name`: its name
// without links, for the last default). `given`: --label, "" when not given.
VolumeLabels ChooseVolumeLabels(const std::string& given, const std::string& folder,
                                const std::string& name, std::ostream& err);

}  // namespace brenvale
