/*
 * Calls members of a COM object by name. A call or property access goes through Invoke, which asks
 * the object for the member's number, lays the arguments out as IDispatch wants them and throws
 * DispatchError when either step fails. Variant owns the values passed in and returned, so strings
 * and object references are released on every path, exceptions included.
 */
#include "windows/shellbrowser/LateBound.h"

#include <cstdio>
#include <vector>

namespace prixolo {
namespace {

// An exception's text is made of narrow characters; anything outside ASCII becomes a question
// mark.
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text) narrow += c < 0x80 ? static_cast<char>(c) : '?';
    return narrow;
}

// Ten characters and the closing zero fit the buffer; E_POINTER gives 0x80004003.
std::string HexResult(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(result));
    return text;
}

DISPID MemberId(IDispatch& object, const wchar_t* name) {
    DISPID id = DISPID_UNKNOWN;
    auto* names = const_cast<LPOLESTR>(name);
    const HRESULT result = object.GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(result)) throw DispatchError(name, result);
    return id;
}

Variant Invoke(IDispatch& object, const wchar_t* name, WORD kind, std::vector<Variant> arguments,
               bool namedPut) {
    const DISPID id = MemberId(object, name);
    // IDispatch takes the arguments last first.
    std::vector<VARIANT> reversed;
    // These are shallow copies: the strings and objects still belong to arguments, which lives
    // until the call is over. They must not be cleared here, or they would be freed twice.
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) reversed.push_back(*it->Get());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{};
    parameters.rgvarg = reversed.empty() ? nullptr : reversed.data();
    parameters.cArgs = static_cast<UINT>(reversed.size());
    // IDispatch wants the new value of a property passed as a named argument with the number
    // DISPID_PROPERTYPUT. A write has no result, so none is asked for below.
    if (namedPut) {
        parameters.rgdispidNamedArgs = &put;
        parameters.cNamedArgs = 1;
    }
    Variant result;
    const HRESULT outcome = object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                          namedPut ? nullptr : result.Get(), nullptr, nullptr);
    if (FAILED(outcome)) throw DispatchError(name, outcome);
    return result;
}

}  // namespace

Variant::Variant(const wchar_t* text) {
    VariantInit(&value_);
    value_.vt = VT_BSTR;
    value_.bstrVal = SysAllocString(text);
}

Variant::Variant(bool flag) {
    VariantInit(&value_);
    value_.vt = VT_BOOL;
    value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

Variant::Variant(int number) {
    VariantInit(&value_);
    value_.vt = VT_I4;
    value_.lVal = number;
}

Variant::Variant(const Variant& other) {
    // VariantCopy clears its target first, so the target must be a valid empty VARIANT. The copy
    // has its own string or its own reference to the object.
    VariantInit(&value_);
    VariantCopy(&value_, const_cast<VARIANT*>(&other.value_));
}

ComPtr<IDispatch> Variant::Object() const {
    ComPtr<IDispatch> object;
    // The assignment adds a reference, so the object returned outlives this Variant.
    if (value_.vt == VT_DISPATCH && value_.pdispVal) object = value_.pdispVal;
    return object;
}

DispatchError::DispatchError(const std::wstring& member, HRESULT result)
    : std::runtime_error(Narrow(member) + " failed: " + HexResult(result)) {}

Variant CallMethod(IDispatch& object, const wchar_t* name,
                   std::initializer_list<Variant> arguments) {
    return Invoke(object, name, DISPATCH_METHOD, std::vector<Variant>(arguments), false);
}

Variant GetProperty(IDispatch& object, const wchar_t* name) {
    return Invoke(object, name, DISPATCH_PROPERTYGET, {}, false);
}

void PutProperty(IDispatch& object, const wchar_t* name, const Variant& value) {
    Invoke(object, name, DISPATCH_PROPERTYPUT, {value}, true);
}

ComPtr<IDispatch> GetObjectProperty(IDispatch& object, const wchar_t* name) {
    ComPtr<IDispatch> found = GetProperty(object, name).Object();
    if (!found) throw DispatchError(name, E_POINTER);
    return found;
}

}  // namespace prixolo
