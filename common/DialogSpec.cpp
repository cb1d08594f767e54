/*
 * Builds dialog descriptions, reads their items back and disposes of them. Each add function
 * stores its value in the vector of its kind and records kind and index in the order list, which
 * DialogItemValue later follows to find the n-th item. Text items wipe their bytes whenever they
 * are moved from, overwritten or destroyed.
 */
#include "common/DialogSpec.h"

#include <climits>
#include <cstring>

namespace {
// Must run before the value is pushed: the vector's size at that moment is the index the new item
// will get.
void Append(DialogSpec& spec, DialogItemKind kind, std::size_t index) { spec.order.emplace_back(kind, index); }
}  // namespace

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, DialogSpec::Callback ok)
{
    auto spec = std::make_unique<DialogSpec>();
    spec->layout = layout;
    spec->ok = std::move(ok);
    return spec;
}

std::unique_ptr<DialogSpec> NewDialogSpec(std::uint32_t layout, void* owner, std::uint32_t value, DialogSpec::Callback ok,
                                          DialogSpec::Callback close)
{
    auto spec = NewDialogSpec(layout, std::move(ok));
    spec->owner = owner;
    spec->value = value;
    spec->close = std::move(close);
    return spec;
}

DialogStringItem::DialogStringItem(DialogStringItem&& other) noexcept
    : size(other.size), text(other.text), masked(other.masked)
{
    // Copied, then wiped: a move would leave a short text's bytes in the other's inline buffer.
    other.Wipe();
}

DialogStringItem& DialogStringItem::operator=(DialogStringItem&& other) noexcept
{
    // Without this test a self-move would wipe the text it is meant to keep.
    if (this != &other) {
        // The old bytes go first, because the assignment below may free or only partly overwrite
        // their buffer.
        Wipe();
        size = other.size;
        text = other.text;
        masked = other.masked;
        other.Wipe();
    }
    return *this;
}

void DialogStringItem::Wipe()
{
    // explicit_bzero is not optimised away like a memset before the free.
    if (!text.empty())
        explicit_bzero(text.data(), text.size());
    text.clear();
}

void AddRadioItem(DialogSpec& spec, int selected)
{
    Append(spec, DialogItemKind::Radio, spec.radios.size());
    spec.radios.push_back(selected != 0);
}

void AddCheckItem(DialogSpec& spec, bool ticked)
{
    Append(spec, DialogItemKind::Check, spec.checks.size());
    spec.checks.push_back(ticked);
}

void AddStringItem(DialogSpec& spec, std::size_t fieldSize, std::string preset, bool masked)
{
    Append(spec, DialogItemKind::String, spec.strings.size());
    // When the vector grows, the items move through the wiping move constructor, so the old
    // storage keeps none of their text.
    spec.strings.emplace_back(fieldSize, std::move(preset), masked);
}

void AddNumberItem(DialogSpec& spec, std::int16_t value)
{
    Append(spec, DialogItemKind::Number, spec.numbers.size());
    spec.numbers.push_back(value);
}

void AddBigNumberItem(DialogSpec& spec, std::uint32_t value)
{
    Append(spec, DialogItemKind::BigNumber, spec.bigNumbers.size());
    spec.bigNumbers.push_back(value);
}

void AddRealItem(DialogSpec& spec, double value)
{
    Append(spec, DialogItemKind::Real, spec.reals.size());
    spec.reals.push_back(value);
}

void AddListDialData(DialogSpec& spec, DialogList list)
{
    Append(spec, DialogItemKind::List, spec.lists.size());
    spec.lists.push_back(std::move(list));
}

void FreeDialogSpec(std::unique_ptr<DialogSpec> spec)
{
    if (!spec) return;
    // Taken out of the spec first, so the spec no longer holds the callback while it runs. The
    // explicit null is needed because a moved-from std::function has an unspecified state. The
    // spec is still whole during the call and is destroyed when this function returns.
    DialogSpec::Callback close = std::move(spec->close);
    spec->close = nullptr;
    if (close) close(*spec);
}

int DialogItemValue(const DialogSpec& spec, std::size_t n)
{
    if (n >= spec.order.size()) return 0;
    const auto [kind, i] = spec.order[n];
    switch (kind) {
    case DialogItemKind::Radio: return i < spec.radios.size() ? spec.radios[i] : 0;
    case DialogItemKind::Check: return i < spec.checks.size() ? spec.checks[i] : 0;
    case DialogItemKind::String: return i < spec.strings.size() ? static_cast<int>(spec.strings[i].text.size()) : 0;
    case DialogItemKind::Number: return i < spec.numbers.size() ? spec.numbers[i] : 0;
    // Values above INT_MAX come out negative: 4294967295 reads as -1.
    case DialogItemKind::BigNumber: return i < spec.bigNumbers.size() ? static_cast<int>(spec.bigNumbers[i]) : 0;
    case DialogItemKind::Real:
        // Written as a negated range test so that NaN also gives 0; converting it or an
        // out-of-range real to int would be undefined. In range, -2.9 gives -2.
        if (i >= spec.reals.size() || !(spec.reals[i] > INT_MIN && spec.reals[i] < INT_MAX)) return 0;
        return static_cast<int>(spec.reals[i]);
    case DialogItemKind::List:
        if (i >= spec.lists.size()) return 0;
        for (std::size_t m = 0; m < spec.lists[i].size(); ++m)
            if (spec.lists[i][m].Selected()) return static_cast<int>(m);
        // Also the result for an empty list; 0 would mean that the first member is selected.
        return -1;
    }
    return 0;
}
