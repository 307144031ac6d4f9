// A leading comment line.
m1 // after code
/* a block
   over lines
   #include "A.inc" */
m2/* inside */m3
#include "C.inc" // the directive stays
  /* alone */  
m4 /* opens
still */ m5
