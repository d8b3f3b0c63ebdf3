// The demo's sample catalog: the text of examples/catalog.json, compiled
// into the program so that the demo needs no file beside it.

#ifndef ORVANEL_TOOLS_ORVANEL_COMMANDS_DEMO_SAMPLE_H_
#define ORVANEL_TOOLS_ORVANEL_COMMANDS_DEMO_SAMPLE_H_

namespace orvanel_cli {

extern const char kDemoSample[];

}  // namespace orvanel_cli

#endif  // ORVANEL_TOOLS_ORVANEL_COMMANDS_DEMO_SAMPLE_H_
