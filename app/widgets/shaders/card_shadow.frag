// The soft shadow of a rounded rectangle inset by `blur` pixels from the item's edges: full inside,
// falling off like a Gaussian blur of that width across the edge.
#version 440

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float radius;
    float blur;
    vec2 itemSize;
    vec4 color;
};

// erf to within 1e-3 (Abramowitz and Stegun 7.1.26 would be closer; this one needs no branches).
float erfApprox(float x)
{
    float x2 = x * x;
    const float a = 0.147;
    return sign(x) * sqrt(1.0 - exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
}

void main()
{
    vec2 halfSize = itemSize * 0.5;
    vec2 shapeHalf = max(halfSize - vec2(blur), vec2(0.0));
    float r = min(radius, min(shapeHalf.x, shapeHalf.y));
    vec2 q = abs(qt_TexCoord0 * itemSize - halfSize) - (shapeHalf - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    // A blur radius of `blur` pixels is about two standard deviations.
    float sigma = max(blur * 0.5, 0.5);
    float coverage = 0.5 - 0.5 * erfApprox(d / (sigma * 1.4142136));
    float a = color.a * coverage * qt_Opacity;
    fragColor = vec4(color.rgb * a, a);
}
