/* The helper library of the origin fixture: found beside the plug-in, never on the loader's own path. */
#ifndef ORIGIN_HELPER_H
#define ORIGIN_HELPER_H

const char* OriginHelperName(void);

#endif
