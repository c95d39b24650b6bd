/*
 * Turns the web browser control's event calls into calls of two plain functions. The control finds
 * the sink through QueryInterface and then sends its events to Invoke, which picks the two it
 * knows by their number and answers S_OK to the rest. The object counts its own references, starts
 * with one for its creator and deletes itself when the last is released.
 */
#include "windows/shellbrowser/BrowserEvents.h"

#include <exdisp.h>
#include <exdispid.h>

namespace prixolo {
namespace {

// DWebBrowserEvents2::NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext, bstrUrl); IDispatch
// hands the arguments last first.
constexpr UINT kNewWindow3Arguments = 5;
// An argument at position i of 5 lies at rgvarg[4 - i]: Cancel, at 1, is at 3, and bstrUrl, at 4,
// is at 0.
constexpr UINT kCancelArgument = 3;
constexpr UINT kUrlArgument = 0;

}  // namespace

HRESULT BrowserEvents::QueryInterface(REFIID id, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
        IsEqualIID(id, DIID_DWebBrowserEvents2)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG BrowserEvents::Release() {
    // The count is kept in a local, as the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
}

HRESULT BrowserEvents::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT BrowserEvents::Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT*,
                              EXCEPINFO*, UINT*) {
    switch (member) {
        case DISPID_DOCUMENTCOMPLETE:
            if (handlers_.DocumentComplete) handlers_.DocumentComplete();
            return S_OK;
        case DISPID_NEWWINDOW3: {
            // The count is checked before rgvarg is indexed with the fixed positions above.
            if (!parameters || parameters->cArgs != kNewWindow3Arguments) return E_INVALIDARG;
            VARIANT& cancel = parameters->rgvarg[kCancelArgument];
            if (cancel.vt == (VT_BYREF | VT_BOOL) && cancel.pboolVal)
                *cancel.pboolVal = VARIANT_TRUE;
            const VARIANT& url = parameters->rgvarg[kUrlArgument];
            const std::wstring address =
                url.vt == VT_BSTR && url.bstrVal ? std::wstring(url.bstrVal) : std::wstring();
            if (handlers_.NewWindow) handlers_.NewWindow(address);
            return S_OK;
        }
        default:
            return S_OK;
    }
}

}  // namespace prixolo
