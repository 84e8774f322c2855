// A small late-bound object built from named methods: host objects in tests and tools.
#pragma once

#include <functional>
#include <span>
#include <utility>
#include <vector>
#include <string>

#include "interfaces.h"

namespace automation {

// args are in call order (first argument first); result may be null when none is asked for.
using SimpleMethod = std::function<HRESULT(std::span<VARIANT* const> args, VARIANT* result)>;

class SimpleDispatchBuilder {
public:
    SimpleDispatchBuilder& Method(std::u16string name, SimpleMethod body);
    // A new object with one reference, owned by the caller.
    IDispatch* Create() const;

private:
    std::vector<std::pair<std::u16string, SimpleMethod>> methods_;
};

}  // namespace automation
