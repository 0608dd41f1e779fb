#version 440
// A Gaussian blur of sigma 5 pixels with mirrored edges: 13 x 13 taps two
// pixels apart, weighted by the Gaussian of their distance.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 pixel;  // one pixel in texture coordinates
};
layout(binding = 1) uniform sampler2D source;

vec2 mirrored(vec2 t) { return 1.0 - abs(1.0 - mod(abs(t), 2.0)); }

void main() {
    const float sigma = 5.0;
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int y = -6; y <= 6; ++y) {
        for (int x = -6; x <= 6; ++x) {
            vec2 offset = vec2(float(x), float(y)) * 2.0;
            float w = exp(-dot(offset, offset) / (2.0 * sigma * sigma));
            sum += texture(source, mirrored(qt_TexCoord0 + offset * pixel)) * w;
            total += w;
        }
    }
    fragColor = sum / total * qt_Opacity;
}
