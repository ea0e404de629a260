%%language
name = 'Demo'
case = __insensitive
#define X 5
#ifdef X
options = __DEFAULT_OPTIONS + X
#else
#endif
