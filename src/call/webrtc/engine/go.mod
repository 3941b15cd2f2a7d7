module tavrinengine

go 1.19
