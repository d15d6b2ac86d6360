#include "foundation/QuivyxError.h"

QuivyxError::QuivyxError(QString domain_, int code_, QString description_)
    : std::runtime_error(description_.toStdString()),
      domain(std::move(domain_)),
      code(code_),
      description(std::move(description_))
{}
