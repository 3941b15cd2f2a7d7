// An empty program: linking a layer into it whole proves the layer needs nothing it does not declare.
int main() { return 0; }
