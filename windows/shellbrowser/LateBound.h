#pragma once

#include <oaidl.h>
#include <wrl/client.h>

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace prixolo {

using Microsoft::WRL::ComPtr;

// A VARIANT that clears itself.
class Variant {
  public:
    Variant() { VariantInit(&value_); }
    explicit Variant(const wchar_t* text);
    explicit Variant(bool flag);
    explicit Variant(int number);
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant& other);
    Variant& operator=(const Variant&) = delete;

    VARIANT* Get() { return &value_; }
    const VARIANT& Value() const { return value_; }
    // The object it holds; empty when it holds none (null, empty or not an object).
    ComPtr<IDispatch> Object() const;

  private:
    VARIANT value_;
};

// A call through IDispatch that failed: the member's name and the HRESULT.
class DispatchError : public std::runtime_error {
  public:
    DispatchError(const std::wstring& member, HRESULT result);
};

// Calls by member name, as the page's own scripts would: a method with its arguments in order,
// a property read, a property written. Each throws DispatchError when the object refuses.
Variant CallMethod(IDispatch& object, const wchar_t* name,
                   std::initializer_list<Variant> arguments);
Variant GetProperty(IDispatch& object, const wchar_t* name);
void PutProperty(IDispatch& object, const wchar_t* name, const Variant& value);

// A property that must be an object; throws DispatchError (E_POINTER) when it is not.
ComPtr<IDispatch> GetObjectProperty(IDispatch& object, const wchar_t* name);

}  // namespace prixolo
