/* popr-do-nothing: a C program that does nothing, the floor of a usage run. */
int main(void) { return 0; }
