#pragma once
// The backend linked into the client provides this.
#include <memory>

#include "plataforma/plataforma.h"

namespace miru::plataforma {

Resultado<std::unique_ptr<Plataforma>> criar_plataforma(int& argc, char**& argv);

}  // namespace miru::plataforma
