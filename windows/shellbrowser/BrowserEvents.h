#pragma once

#include <oaidl.h>

#include <atomic>
#include <functional>
#include <string>

namespace prixolo {

// The sink for the browser control's events (DWebBrowserEvents2): a document complete (the page
// or one of its frames) and a new window the page opens. The new window is cancelled here and
// its address handed on, so that it opens in the user's default browser, as on Linux; the control
// itself would open an Internet Explorer window. Other events are ignored.
class BrowserEvents final : public IDispatch {
  public:
    struct Handlers {
        std::function<void()> DocumentComplete;
        std::function<void(const std::wstring& url)> NewWindow;
    };

    explicit BrowserEvents(Handlers handlers) : handlers_(std::move(handlers)) {}

    // The handlers are dropped; events that still arrive are ignored.
    void Forget() { handlers_ = {}; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override;

  private:
    ~BrowserEvents() = default;

    Handlers handlers_;
    std::atomic<ULONG> references_{1};
};

}  // namespace prixolo
