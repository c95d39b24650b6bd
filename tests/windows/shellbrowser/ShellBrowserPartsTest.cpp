// The Windows sponsor browser's own parts, driven directly: Wine has no browser engine to draw
// a page, so the control never sends these events or shows a document there.
#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>

#include <map>
#include <string>
#include <vector>

#include "windows/shellbrowser/BrowserEvents.h"
#include "windows/shellbrowser/SponsorPageSettling.h"

namespace prixolo {
namespace {

// Drives the browser's event sink and its page-settling steps directly through IDispatch, with
// fakes in place of a page and of the control. A FakePage wires FakeNodes into a tiny document,
// and its nodes append to one shared log, so a test can compare the exact order of calls across
// objects. SettleSponsorPage gets the page through a function that is called afresh for a document
// and counts those calls. For the other direction, SendNewWindow packs event arguments as the
// control would and passes them to BrowserEvents, whose callbacks count and collect what arrives.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Makes an argument readable in the log. The type is dropped: the number 0 and the string "0" both
// become "0", so an expected entry such as "style.border=0" does not tell which was passed. An
// unlisted type gives "?", which makes a comparison fail visibly.
std::string Text(const VARIANT& value) {
    switch (value.vt) {
        case VT_BSTR:
            return Narrow(value.bstrVal);
        case VT_BOOL:
            return value.boolVal ? "true" : "false";
        case VT_I4:
            return std::to_string(value.lVal);
        default:
            return "?";
    }
}

// A node of a fake document object model: answers the members it was given and writes every
// call into a shared log, as "node.member(arguments)", "node.member" or "node.member=value".
class FakeNode final : public IDispatch {
  public:
    // Keeps a reference to the log, not a copy, so the log must outlive the node.
    FakeNode(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}

    // A member that gives another node (nullptr: gives null).
    void Give(const std::wstring& member, FakeNode* node) { members_[member] = node; }
    // A member that gives nothing: a method without result or a property that is set.
    void Take(const std::wstring& member) { members_[member] = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!IsEqualIID(id, IID_IUnknown) && !IsEqualIID(id, IID_IDispatch)) return E_NOINTERFACE;
        *object = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // The nodes live on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    // The constant answer means that no count ever reaches zero and nothing is deleted. Callers
    // may take and drop references freely, but a node must not be used after its test ends.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // A member's id is its place in the sorted map, counted from 1. With "body" and
    // "getElementById" the ids are 1 and 2. Adding a member later can shift the ids, so all
    // members must be in place before the first lookup.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        // One name is looked up at a time; further names would be those of named arguments, which
        // the fake does not model.
        if (count != 1) return E_INVALIDARG;
        const auto found = members_.find(names[0]);
        if (found == members_.end()) return DISP_E_UNKNOWNNAME;
        ids[0] = static_cast<DISPID>(std::distance(members_.begin(), found)) + 1;
        return S_OK;
    }
    // Turns the id back into its map entry, logs the call and answers with the node given for it.
    // The id must come from GetIDsOfNames of this same node.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD kind, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO*, UINT*) override {
        auto member = members_.begin();
        std::advance(member, id - 1);
        std::string entry = name_ + "." + Narrow(member->first);
        if (kind & DISPATCH_PROPERTYPUT) {
            entry += "=" + Text(parameters->rgvarg[0]);
        } else if (kind & DISPATCH_METHOD) {
            std::string arguments;
            // COM passes arguments last first, so the loop runs backwards to log them in written
            // order: for setAttribute the array holds "no", "scroll" and the log shows
            // "scroll,no". Testing before the decrement lets the unsigned index stop at 0 without
            // wrapping.
            for (UINT i = parameters->cArgs; i-- > 0;)
                arguments += (arguments.empty() ? "" : ",") + Text(parameters->rgvarg[i]);
            entry += "(" + arguments + ")";
        }
        log_.push_back(entry);
        // A caller that wants no result passes null. Otherwise a member without a node answers
        // VT_NULL, which is how a search for a missing block looks to the code under test.
        if (result) {
            VariantInit(result);
            if (member->second) {
                result->vt = VT_DISPATCH;
                result->pdispVal = member->second;
            } else {
                result->vt = VT_NULL;
            }
        }
        return S_OK;
    }

  private:
    std::string name_;
    std::vector<std::string>& log_;
    std::map<std::wstring, FakeNode*> members_;
};

// A document with a body, its style and, if asked for, the sponsor block. The log is declared
// before the nodes because they bind to it when constructed.
struct FakePage {
    explicit FakePage(bool withBlock)
        : document("document", log), block("kakaka", log), body("body", log), style("style", log) {
        document.Give(L"getElementById", withBlock ? &block : nullptr);
        document.Give(L"body", &body);
        block.Take(L"scrollIntoView");
        body.Take(L"setAttribute");
        body.Give(L"style", &style);
        for (const wchar_t* property :
             {L"border", L"borderStyle", L"margin", L"padding", L"overflow"})
            style.Take(property);
    }
    // The returned function points back into this page, so the page must outlive it.
    TopDocument Source() {
        return [this] {
            ++documentsFetched;
            return ComPtr<IDispatch>(&document);
        };
    }

    std::vector<std::string> log;
    int documentsFetched = 0;
    FakeNode document, block, body, style;
};

TEST(ShellBrowserParts, SettlingScrollsToTheBlockThenSetsTheBodyFetchingTheDocumentEachTime) {
    FakePage page(true);
    SettleSponsorPage(page.Source());
    const std::vector<std::string> expected = {
        "document.getElementById(kakaka)",
        "kakaka.scrollIntoView(true)",
        "document.body",
        "body.setAttribute(scroll,no)",
        "document.body",
        "body.style",
        "style.border=0",
        "document.body",
        "body.style",
        "style.borderStyle=none",
        "document.body",
        "body.style",
        "style.margin=0",
        "document.body",
        "body.style",
        "style.padding=0",
        "document.body",
        "body.style",
        "style.overflow=hidden",
    };
    EXPECT_EQ(page.log, expected);
    // One fetch for finding the block, one for the scroll attribute and one for each of the five
    // style properties: 1 + 1 + 5 = 7.
    EXPECT_EQ(page.documentsFetched, 7);
}

TEST(ShellBrowserParts, SettlingStopsAtTheFirstStepWithoutTheBlock) {
    FakePage page(false);
    EXPECT_THROW(SettleSponsorPage(page.Source()), DispatchError);
    // The search itself is logged, then nothing: the body keeps its scrolling and its borders when
    // there is no block to show.
    EXPECT_EQ(page.log, std::vector<std::string>{"document.getElementById(kakaka)"});
}

TEST(ShellBrowserParts, SettlingWithoutADocumentChangesNothing) {
    // An empty pointer stands for a control that has no document yet; it must end in the same
    // exception as a failed step, not in a call through null.
    EXPECT_THROW(SettleSponsorPage([] { return ComPtr<IDispatch>(); }), DispatchError);
}

// Calls the sink as the control does: the arguments of NewWindow3 last first.
HRESULT SendNewWindow(IDispatch& sink, VARIANT_BOOL& cancel, const wchar_t* url, UINT count = 5) {
    BSTR address = SysAllocString(url);
    BSTR context = SysAllocString(L"http://sponsor.test/");
    IDispatch* newWindow = nullptr;
    VARIANT arguments[5];
    for (VARIANT& argument : arguments) VariantInit(&argument);
    arguments[0].vt = VT_BSTR;
    arguments[0].bstrVal = address;
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = context;
    arguments[2].vt = VT_I4;
    arguments[2].lVal = 0;
    // Cancel goes by reference: the sink answers by writing into the caller's variable, which the
    // test then reads.
    arguments[3].vt = VT_BYREF | VT_BOOL;
    arguments[3].pboolVal = &cancel;
    arguments[4].vt = VT_BYREF | VT_DISPATCH;
    arguments[4].ppdispVal = &newWindow;
    DISPPARAMS parameters{arguments, nullptr, count, 0};
    const HRESULT result = sink.Invoke(DISPID_NEWWINDOW3, IID_NULL, 0, DISPATCH_METHOD, &parameters,
                                       nullptr, nullptr, nullptr);
    // The strings are gone once the call returns, so a receiver that keeps the address needs its
    // own copy.
    SysFreeString(address);
    SysFreeString(context);
    return result;
}

TEST(ShellBrowserParts, EventSinkReportsDocumentsAndCancelledNewWindowsWithTheirAddress) {
    int documents = 0;
    std::vector<std::wstring> newWindows;
    auto* sink = new BrowserEvents(
        {[&] { ++documents; }, [&](const std::wstring& url) { newWindows.push_back(url); }});
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                           nullptr, nullptr),
              S_OK);
    // A frame's document is reported again, like the page's.
    sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                 nullptr);
    EXPECT_EQ(documents, 2);

    VARIANT_BOOL cancel = VARIANT_FALSE;
    EXPECT_EQ(SendNewWindow(*sink, cancel, L"http://shop.test/item"), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE) << "the control must not open a window of its own";
    EXPECT_EQ(newWindows, std::vector<std::wstring>{L"http://shop.test/item"});

    // Malformed calls and other events do nothing.
    cancel = VARIANT_FALSE;
    EXPECT_EQ(SendNewWindow(*sink, cancel, L"http://shop.test/other", 4), E_INVALIDARG);
    EXPECT_EQ(cancel, VARIANT_FALSE);
    EXPECT_EQ(sink->Invoke(DISPID_BEFORENAVIGATE2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr,
                           nullptr, nullptr),
              S_OK);
    // After Forget the sink may still be called, but it no longer reaches the callbacks: the
    // counts below stay at 2 and 1.
    sink->Forget();
    sink->Invoke(DISPID_DOCUMENTCOMPLETE, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                 nullptr);
    EXPECT_EQ(documents, 2);
    EXPECT_EQ(newWindows.size(), 1u);

    IDispatch* asEvents = nullptr;
    EXPECT_EQ(sink->QueryInterface(DIID_DWebBrowserEvents2, reinterpret_cast<void**>(&asEvents)),
              S_OK);
    EXPECT_EQ(asEvents, static_cast<IDispatch*>(sink));
    // Gives back the reference that QueryInterface added; the next line gives back the one held
    // since creation.
    asEvents->Release();
    sink->Release();
}

}  // namespace
}  // namespace prixolo
