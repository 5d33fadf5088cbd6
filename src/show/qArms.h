#pragma once
// The cube arms: one cube in the centre and six arms of 19 cubes, each
// smaller than the one before and turned against it, so the arms curl; two
// angles swinging with time bend them back and forth. Drawn from the demo's
// shared cube in the caller's frame.
class qArms {
public:
    static constexpr int kCubesPerArm = 19;
    static constexpr float kStep = 2.25f;
    static constexpr float kShrink = 0.9f;
    static constexpr float kBend = 25.0f;

    // The whole figure at time t (seconds, taken as radians for the swing);
    // leaves the model-view matrix as it was (the matrix mode ends as GL_MODELVIEW).
    void draw(float t);
    // Cubes first .. 18 of one arm into the current matrix, without push or pop.
    void drawArm(int first, float angleY, float angleX);
};
