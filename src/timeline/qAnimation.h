#pragma once
// Animations: a function of time written into published floats every frame.
#include <memory>
#include <string>
#include <vector>

#include "core/qXmlNode.h"

class qAnimationFunction : public qXmlNode {
public:
    enum FunctionKind {
        None = 0,
        Sin = 10,
        Saw = 20,
        Square = 30,
        Triangle = 40,
        Time = 50,
        Sampler = 60,
        Bpm = 70,
        Bass = 80,
    };

    qAnimationFunction();
    ~qAnimationFunction() override;
    bool init() override;
    float update(float time) override;

    float freq = 1.0f;
    float phase = 0.0f;  // degrees
    float amp = 1.0f;
    float offset = 0.0f;
    float speed = 1.0f;
    float bpm = 1.0f;
    float beat = 1.0f;
    float attenuation = 1.0f;
    bool debug = false;
    std::string typeName;
    bool musicTime = false;
    int fft = 256;
    int index = 0;
    int kind = None;

private:
    float pulse(float t) const;
    float spectrum() const;
};

class qAnimation : public qXmlNode {
public:
    qAnimation();
    ~qAnimation() override;
    // Resolves the <assign> targets (fatal when one is not published), then
    // builds the function from the first <function>.
    void link() override;
    float update(float time) override;

    std::unique_ptr<qAnimationFunction> function;
    std::vector<float*> targets;
};
