#version 440
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
};
layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 c = texture(source, qt_TexCoord0);
    // Work on straight colour: the texture is premultiplied.
    vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3(0.0);
    float grey = min(dot(rgb, vec3(0.2126, 0.7152, 0.0722)) + 30.0 / 255.0, 1.0);
    fragColor = vec4(vec3(grey) * c.a, c.a) * qt_Opacity;
}
