// Temporary stand-ins until the real implementations land.
#include "HttpClient.h"
#include "LineList.h"
#include "MoKuaiPas.h"
#include "PerlRegEx.h"
#include "PriceLookup.h"
