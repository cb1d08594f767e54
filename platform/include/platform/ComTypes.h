/*
 * Defines the signed 32-bit result type, its codes and the two tests that split success from
 * failure by sign, plus the model and context flags passed when an apartment or class object is
 * requested.
 */
#pragma once
// Result codes of the component layer, with their platform values (callers compare against them).
#include <cstdint>

namespace plat {

using HRESULT = std::int32_t;

// Keeps the bit pattern while moving it to a signed type, so a set top bit makes the result
// negative: 0x80004005 becomes -2147467259.
constexpr HRESULT MakeResult(std::uint32_t bits) { return static_cast<HRESULT>(bits); }

constexpr HRESULT S_OK = 0;
// A success code that is not S_OK: SUCCEEDED(S_FALSE) is true while `hr == S_OK` is false, so
// choose the test deliberately.
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeResult(0x80004001u);
constexpr HRESULT E_NOINTERFACE = MakeResult(0x80004002u);
constexpr HRESULT E_POINTER = MakeResult(0x80004003u);
constexpr HRESULT E_FAIL = MakeResult(0x80004005u);
constexpr HRESULT E_UNEXPECTED = MakeResult(0x8000FFFFu);
constexpr HRESULT E_OUTOFMEMORY = MakeResult(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = MakeResult(0x80070057u);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeResult(0x80040110u);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeResult(0x80040111u);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeResult(0x80040154u);
constexpr HRESULT REGDB_E_WRITEREGDB = MakeResult(0x80040151u);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeResult(0x800401F0u);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeResult(0x800401F8u);
constexpr HRESULT CO_E_ERRORINDLL = MakeResult(0x800401F9u);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeResult(0x80010106u);
constexpr HRESULT SELFREG_E_CLASS = MakeResult(0x80040201u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

/// Apartment models of CoInitializeEx.
constexpr std::uint32_t COINIT_MULTITHREADED = 0x0;
// The multithreaded model is 0 and cannot be found with a bit test; check for this bit instead.
constexpr std::uint32_t COINIT_APARTMENTTHREADED = 0x2;

/// Server contexts of CoGetClassObject; only in-process servers exist here.
constexpr std::uint32_t CLSCTX_INPROC_SERVER = 0x1;
constexpr std::uint32_t CLSCTX_INPROC_HANDLER = 0x2;
constexpr std::uint32_t CLSCTX_LOCAL_SERVER = 0x4;

}  // namespace plat
