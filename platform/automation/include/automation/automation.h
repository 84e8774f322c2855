// The automation layer: everything a client or an in-process server needs.
#pragma once

#include "bstr.h"
#include "com.h"
#include "comptr.h"
#include "convert.h"
#include "errorinfo.h"
#include "guid.h"
#include "hresult.h"
#include "interfaces.h"
#include "registry.h"
#include "simpledispatch.h"
#include "typedispatch.h"
#include "variant.h"
