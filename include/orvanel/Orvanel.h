// Orvanel: the catalog library of a data-broadcasting service.

#ifndef ORVANEL_ORVANEL_H_
#define ORVANEL_ORVANEL_H_

#include "orvanel/CXBroadcaster.h"
#include "orvanel/CXCatalog.h"
#include "orvanel/CXCatalogCategory.h"
#include "orvanel/CXCatalogSvc.h"
#include "orvanel/CXDataPath.h"
#include "orvanel/CXErrorManager.h"
#include "orvanel/ProtocolAddress.h"

#define ORVANEL_VERSION "1.0.0"

#endif  // ORVANEL_ORVANEL_H_
