#pragma once

#include <functional>

#include "windows/shellbrowser/LateBound.h"

namespace prixolo {

// The browser control's top-level document, fetched afresh for every call.
using TopDocument = std::function<ComPtr<IDispatch>()>;

// What the sponsor window does to its page once a document is complete, through the page's
// document object model: the block "kakaka" scrolled to the top of the view, the body's "scroll"
// attribute set to "no", then the body's border "0", border style "none", margin "0", padding
// "0" and overflow "hidden", in that order. The document, its body and the body's style are
// fetched afresh for every setting. A step that fails throws DispatchError and the steps after
// it are not made: without the block the page stays as it came.
void SettleSponsorPage(const TopDocument& topDocument);

}  // namespace prixolo
