// KPI type numbers by name, from the catalogue: kpi::bandIndicatorValue == 56.
#pragma once

#include "catalogue/Catalogue.h"
