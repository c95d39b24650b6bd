/*
 * Hosts the system's web browser control in a native Qt widget. The constructor creates the
 * control, gives it an OleSite, activates it in the widget's window and connects a BrowserEvents
 * sink; the destructor undoes this in an order that leaves the control no way back into the view.
 * Events from the sink are queued on the Qt event loop before they reach the owner's functions.
 * Scripts and page settling go through the current top-level document, and resizing is passed on
 * to the control by hand.
 */
#include "windows/shellbrowser/ShellBrowserView.h"

#include <exdispid.h>
#include <ocidl.h>

#include <stdexcept>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>

#include "windows/shellbrowser/BrowserEvents.h"
#include "windows/shellbrowser/SponsorPageSettling.h"

namespace prixolo {

// The container side the control needs: a client site, an in-place site in the view's window and
// a frame that takes nothing (no menus, no toolbars, no status text).
class OleSite final : public IOleClientSite, public IOleInPlaceSite, public IOleInPlaceFrame {
  public:
    explicit OleSite(HWND window) : window_(window) {}

    // Each base has an IUnknown of its own, so the cast decides which pointer is handed out.
    // IUnknown must always give the same one, here that of IOleClientSite, since COM compares
    // objects by it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IOleClientSite))
            *object = static_cast<IOleClientSite*>(this);
        else if (IsEqualIID(id, IID_IOleWindow) || IsEqualIID(id, IID_IOleInPlaceSite))
            *object = static_cast<IOleInPlaceSite*>(this);
        else if (IsEqualIID(id, IID_IOleInPlaceUIWindow) || IsEqualIID(id, IID_IOleInPlaceFrame))
            *object = static_cast<IOleInPlaceFrame*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

    // IOleClientSite
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    // The control runs without a container; the out pointer is still cleared, as COM asks of a
    // call that fails.
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleWindow, shared by the in-place site and the frame
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        *window = window_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceSite
    HRESULT STDMETHODCALLTYPE CanInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceActivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnUIActivate() override { return S_OK; }
    // Tells the control where to sit: position and clip are both the whole client area of the
    // view's window. The null document window means that the frame and the document share one
    // window.
    HRESULT STDMETHODCALLTYPE GetWindowContext(IOleInPlaceFrame** frame,
                                               IOleInPlaceUIWindow** document, LPRECT position,
                                               LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
        *frame = this;
        // The control releases the frame pointer when it is done, so it needs a reference of its
        // own.
        AddRef();
        *document = nullptr;
        GetClientRect(window_, position);
        GetClientRect(window_, clip);
        info->fMDIApp = FALSE;
        info->hwndFrame = window_;
        info->haccel = nullptr;
        info->cAccelEntries = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Scroll(SIZE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnInPlaceDeactivate() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE DiscardUndoState() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeactivateAndUndo() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnPosRectChange(LPCRECT) override { return S_OK; }

    // IOleInPlaceUIWindow and IOleInPlaceFrame
    HRESULT STDMETHODCALLTYPE GetBorder(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
    // No room is given for toolbars around the page, so the control keeps to its own rectangle.
    HRESULT STDMETHODCALLTYPE RequestBorderSpace(LPCBORDERWIDTHS) override {
        return INPLACE_E_NOTOOLSPACE;
    }
    HRESULT STDMETHODCALLTYPE SetBorderSpace(LPCBORDERWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RemoveMenus(HMENU) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusText(LPCOLESTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnableModeless(BOOL) override { return S_OK; }
    // S_FALSE says the key was not used here, so the control goes on handling it.
    HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  private:
    // Private, so that the site can only end through Release.
    ~OleSite() = default;

    HWND window_;
    // The first reference belongs to the view, which gives it up in its destructor.
    ULONG references_ = 1;
};

namespace {

HWND WindowOf(const QWidget& widget) { return reinterpret_cast<HWND>(widget.winId()); }

bool IsRightButtonMessage(UINT message) {
    return message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK;
}

}  // namespace

ShellBrowserView::ShellBrowserView(Events events, QWidget* parent)
    : QWidget(parent), events_(std::move(events)) {
    // The control needs a real window as its parent, so the attribute is set before the handle is
    // taken.
    setAttribute(Qt::WA_NativeWindow);
    const HWND window = WindowOf(*this);
    // Qt's Windows platform has set up OLE on this thread already; this only counts one more.
    OleInitialize(nullptr);
    if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&control_))) ||
        FAILED(control_.As(&browser_))) {
        // A destructor does not run when its constructor throws, so the count taken above is given
        // back here.
        OleUninitialize();
        throw std::runtime_error("The system's web browser control cannot be created");
    }
    site_ = new OleSite(window);
    // The site must be set before the activation below, during which the control asks it for its
    // window and its rectangles.
    control_->SetClientSite(static_cast<IOleClientSite*>(site_));
    RECT area{0, 0, width(), height()};
    control_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(site_), 0,
                     window, &area);
    // Keeps the control from showing dialogs of its own, such as those for script errors.
    browser_->put_Silent(VARIANT_TRUE);

    BrowserEvents::Handlers handlers;
    // Reported once the control's call has returned, since the window may close in answer.
    handlers.DocumentComplete = [this] {
        // The view is the context of the queued call, so Qt drops the call if the view is
        // destroyed before it runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (events_.DocumentComplete) events_.DocumentComplete();
            },
            Qt::QueuedConnection);
    };
    handlers.NewWindow = [this](const std::wstring& url) {
        // The address is copied into the queued call, since the string is only lent for the length
        // of the event.
        const QUrl address(QString::fromStdWString(url));
        QMetaObject::invokeMethod(
            this,
            [this, address] {
                if (events_.NewWindow) events_.NewWindow();
                if (events_.NewWindowUrl && !address.isEmpty()) events_.NewWindowUrl(address);
            },
            Qt::QueuedConnection);
    };
    // The view keeps the sink's first reference until its destructor; Advise adds the control's
    // own.
    sink_ = new BrowserEvents(std::move(handlers));
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> point;
    // Without a connection point the view still works but gets no events, and the cookie stays 0,
    // which tells the destructor that there is nothing to disconnect.
    if (SUCCEEDED(browser_.As(&points)) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)))
        point->Advise(sink_, &adviseCookie_);
    // The filter sees the messages of the whole application, so nativeEventFilter has to pick out
    // this view's.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The order matters. Message filtering and events are cut off first, so that stopping and closing
// the control cannot call into a half-destroyed view. The control is then closed and parted from
// its site, and OLE goes last.
ShellBrowserView::~ShellBrowserView() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    ComPtr<IConnectionPointContainer> points;
    ComPtr<IConnectionPoint> point;
    if (adviseCookie_ && SUCCEEDED(browser_.As(&points)) &&
        SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point)))
        point->Unadvise(adviseCookie_);
    // The control may still hold a reference to the sink, which would then outlive the view; its
    // handlers capture the view and so must go first.
    sink_->Forget();
    sink_->Release();
    browser_->Stop();
    control_->Close(OLECLOSE_NOSAVE);
    control_->SetClientSite(nullptr);
    // Released by hand because the members' own destructors run only after OleUninitialize.
    browser_.Reset();
    control_.Reset();
    site_->Release();
    OleUninitialize();
}

void ShellBrowserView::Navigate(const QUrl& url) {
    // Both variants live until Navigate2 returns. The empty one stands for the flags, the target
    // frame, the post data and the headers, which all keep their defaults.
    Variant address(url.toString().toStdWString().c_str());
    Variant none;
    browser_->Navigate2(address.Get(), none.Get(), none.Get(), none.Get(), none.Get());
}

void ShellBrowserView::RunJavaScript(const QString& script, const ScriptResult& result) {
    try {
        // Until a page has been loaded there may be no document; the script is then skipped.
        if (const ComPtr<IDispatch> document = TopDocument()) {
            const ComPtr<IDispatch> window = GetObjectProperty(*document.Get(), L"parentWindow");
            CallMethod(*window.Get(), L"execScript",
                       {Variant(script.toStdWString().c_str()), Variant(L"JavaScript")});
        }
    } catch (const DispatchError&) {
        // A script that fails to run leaves the page as it is, as in any browser.
    }
    // Called in every case, also after a failure, so that a caller waiting for the answer is not
    // left hanging.
    if (result) result(QVariant());
}

void ShellBrowserView::SettleSponsorPage() {
    // The qualified name is needed, as the member hides the free function of the same name. A
    // DispatchError is not caught here and reaches the caller.
    prixolo::SettleSponsorPage([this] { return TopDocument(); });
}

ComPtr<IDispatch> ShellBrowserView::TopDocument() const {
    ComPtr<IDispatch> document;
    // The result is not checked: on failure the pointer stays empty, and callers test for that.
    browser_->get_Document(&document);
    return document;
}

// Returning true drops the message, false lets it go on. A right click on a window below the view
// is dropped; one on the view itself or elsewhere in the program passes, since IsChild is true for
// descendants only.
bool ShellBrowserView::nativeEventFilter(const QByteArray&, void* message, qintptr*) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (!msg || !IsRightButtonMessage(msg->message)) return false;
    // The control draws and takes input in windows of its own below this view's.
    return IsChild(WindowOf(*this), msg->hwnd) != FALSE;
}

// The control does not follow the view's size by itself. Both rectangles, position and clip, start
// at 0, 0 because they are relative to the view's window.
void ShellBrowserView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(control_.As(&inPlace))) {
        const RECT area{0, 0, width(), height()};
        inPlace->SetObjectRects(&area, &area);
    }
}

}  // namespace prixolo
