// UI in one colour: square-cornered rects, vector icons' triangles, fades.
// Nothing sampled and no corner test: a software rasteriser's cheapest
// fragment, for what often covers most of the screen (a panel's dimming).
in vec4 v_colour;

out vec4 frag_colour;

void main() { frag_colour = v_colour; }
