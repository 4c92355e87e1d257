#pragma once
// The HTTP/1.1 client of the model server and its response reader, for the callers that use both.

#include "backend/http_client.hpp"
#include "backend/http_parse.hpp"
