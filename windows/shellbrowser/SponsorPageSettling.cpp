/*
 * Adjusts a loaded sponsor page by late-bound calls on its document: first the block is scrolled
 * into view, then the body loses its scrolling, border and spacing. Document and Body turn a
 * missing object into a DispatchError, so a failure at any point ends the run, while the changes
 * already made stay.
 */
#include "windows/shellbrowser/SponsorPageSettling.h"

namespace prixolo {
namespace {

// The block's id is the sponsor site's own.
constexpr wchar_t kSponsorBlockId[] = L"kakaka";

struct StyleSetting {
    const wchar_t* property;
    const wchar_t* value;
};
// The names are those of the script style object, so it is borderStyle and not border-style. They
// are applied from first to last.
constexpr StyleSetting kBodyStyle[] = {
    {L"border", L"0"},  {L"borderStyle", L"none"}, {L"margin", L"0"},
    {L"padding", L"0"}, {L"overflow", L"hidden"},
};

ComPtr<IDispatch> Document(const TopDocument& topDocument) {
    ComPtr<IDispatch> document = topDocument();
    if (!document) throw DispatchError(L"document", E_POINTER);
    return document;
}

ComPtr<IDispatch> Body(const TopDocument& topDocument) {
    return GetObjectProperty(*Document(topDocument).Get(), L"body");
}

}  // namespace

void SettleSponsorPage(const TopDocument& topDocument) {
    // The element is looked up by its id alone, as the document declares the call.
    const ComPtr<IDispatch> block =
        CallMethod(*Document(topDocument).Get(), L"getElementById", {Variant(kSponsorBlockId)})
            .Object();
    if (!block) throw DispatchError(L"getElementById", E_POINTER);
    // True aligns the block's top edge with the top of the view.
    CallMethod(*block.Get(), L"scrollIntoView", {Variant(true)});
    CallMethod(*Body(topDocument).Get(), L"setAttribute", {Variant(L"scroll"), Variant(L"no")});
    for (const StyleSetting& setting : kBodyStyle) {
        // Nothing is held from one round to the next, so a document replaced in between is not
        // written to through an old pointer.
        const ComPtr<IDispatch> style = GetObjectProperty(*Body(topDocument).Get(), L"style");
        PutProperty(*style.Get(), setting.property, Variant(setting.value));
    }
}

}  // namespace prixolo
